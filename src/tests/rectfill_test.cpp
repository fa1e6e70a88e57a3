#include "timed_tests.h"
