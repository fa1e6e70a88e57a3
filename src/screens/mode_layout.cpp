#include "mode_layout.h"

ModeLayout layout;
