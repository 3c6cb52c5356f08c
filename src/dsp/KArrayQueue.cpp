/*
 * Provides the compiled KArrayQueue<float> that the header declares extern, and its underflow
 * error.
 */
#include "dsp/KArrayQueue.h"

#include "core/KException.h"

void KRaiseQueueUnderflow() { KRaise("Not enough data in the queue."); }

template class KArrayQueue<float>;
