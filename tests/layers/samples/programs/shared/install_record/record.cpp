#include "start_menu/start_menu.h"
