#include "start_menu.h"
#include "../../launchers/start_menu.h"
#include "start_menu/start_menu.h"
