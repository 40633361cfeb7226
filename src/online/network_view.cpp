#include "online/network_view.h"
