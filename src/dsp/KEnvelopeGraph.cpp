/*
 * Provides default construction and an empty Recompute for derived graphs to override.
 */
#include "dsp/KEnvelopeGraph.h"

KEnvelopeGraph::KEnvelopeGraph() = default;
KEnvelopeGraph::~KEnvelopeGraph() = default;

void KEnvelopeGraph::Recompute() {}
