#include "results_log.h"

bool open_results_log(const char*) { return false; }
void write_log_header() {}
void write_log_line() {}
void close_results_log() {}
