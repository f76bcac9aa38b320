// cubes.hpp -- walking the cubes that name sets of variables (positive
// cubes: else edges to false, then edges on) and the cubes of literals that
// restriction takes, as the quantification and restriction walks of the
// tools, on one worker or many, skip past the variables above their top.
// Internal to the companion library.
#pragma once

#include "graph.hpp"

namespace zorle::tools {

inline bool isFalse(Zorle_Edge e) { return sameEdge(e, zorle_termFalse); }

// A positive cube from the first of its variables at or below level on.
inline Zorle_Edge cubeFrom(Zorle_Edge cube, int32_t level) {
    while (!isConstant(cube) && levelOf(cube) < level) cube = cube.node->thenEdge;
    return cube;
}

// A cube of literals after its first literal.
inline Zorle_Edge afterLiteral(Zorle_Edge cube) {
    const Zorle_Edge t = high(cube);
    return isFalse(t) ? low(cube) : t;
}

// The literals of cube from the first at or below level on.
inline Zorle_Edge literalsFrom(Zorle_Edge cube, int32_t level) {
    while (!isConstant(cube) && levelOf(cube) < level) cube = afterLiteral(cube);
    return cube;
}

} // namespace zorle::tools
