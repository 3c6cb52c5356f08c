// The one vocabulary for saying which thread may call an operation. Every host-facing entry, every
// virtual that a host adapter or the window system calls, and every operation another thread may
// call carries one mark in the first line of its comment, in square brackets:
//
//   [audio]           the host's audio thread, inside a block (processReplacing, process,
//                     IAudioProcessor::process). Allocates nothing, opens nothing, waits only for
//                     the locks the block path takes.
//   [user-interface]  the host's user-interface thread: the editor, effEditIdle, IPlugView, window
//                     messages, and the framework's events run from there.
//   [host set-up]     a host thread while processing is set up or stopped: construction,
//                     initialize, effSetSampleRate, effSetBlockSize, effMainsChanged,
//                     setupProcessing, setActive, bus arrangements.
//   [any thread]      any thread, also while another one processes a block; the operation takes
//                     the locks it needs.
//   [worker]          one of the framework's own threads (automation updates, invalidation).
//
// Where the state matters it follows an "&": [user-interface & editor open],
// [audio & processing lock held], [any thread & settings lock free]. Several marks are joined with
// "|": [host set-up | user-interface]. Lock order, without exception: settings, editor, processing.
#pragma once
