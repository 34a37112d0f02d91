#include "desktop/mirror.h"
#include "os/files.h"
