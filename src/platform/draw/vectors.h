// Which build of the drawing's row loops this process runs.
#pragma once

// "baseline", "avx2" or "avx512": in the run record.
const char* vector_build_name();
