// The build of the row loops in use, by name.
#include "platform/draw/vectors.h"

#include "platform/draw/spans.h"

const char* vector_build_name() {
    switch (gfx::spans::isa) {
        case gfx::spans::Isa::avx512: return "avx512";
        case gfx::spans::Isa::avx2: return "avx2";
        default: return "baseline";
    }
}
