#include "stations/socket_alarm.h"
