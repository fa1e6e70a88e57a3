// The health warning and title page, shown once per run.
#pragma once

void show_opening_screen();
