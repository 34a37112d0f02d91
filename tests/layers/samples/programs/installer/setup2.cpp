#include "os/files.h"
#include "start_menu/start_menu.h"
#include "made_by_the_build.h"
