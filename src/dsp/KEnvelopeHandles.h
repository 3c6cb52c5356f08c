// Where an envelope's curvature handles sit, in envelope units: what the
// envelope graph draws and hit-tests, worked out without the graph.
#pragma once

#include "core/KEnvelope.h"

class KEnvelopeComputer;

// The handle of the segment that starts at point index. False when the point
// starts no segment or its type has no handle. For a type whose handle lies on
// the curve, computer (built from the envelope) gives the curve's value at the
// segment's middle; its position moves.
bool KGetCurvatureHandle(const KEnvelope& envelope, KEnvelopeComputer& computer, int index, double& x, double& y);
