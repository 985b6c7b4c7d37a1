// Loading and freeing every asset of the show.
#pragma once

void LoadDemo();
void FreeDemo();
