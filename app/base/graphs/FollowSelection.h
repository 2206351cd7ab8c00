#pragma once
// The one operation that applies a follow mode to a view's selection when
// the ECU's operating point moves: column i and row j are the breakpoints
// nearest to the ECU's position on axes 0 and 1, fx and fy the signed
// offsets from them (at most half a spacing either way; a table has row 0
// and offset 0). Hard Selection makes (i, j) the only selected site, Soft
// Selection gives the four sites around (i + fx, j + fy) their bilinear
// weights, only inside the grid. Any other mode does nothing.
//
// The weights of a Hard Selection step are not recomputed (they stay 0
// after the selection was replaced); views that want them recompute after
// a reported change. GUI thread only.

class WeightedSelection;

// True when the selection changed. Sets the current site, not the anchor.
bool followSelection(int mode, WeightedSelection& selection, int i, int j, double fx, double fy);
