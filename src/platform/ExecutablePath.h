#pragma once

#include <QString>

// The folder of the running executable, known before the application object exists (so start-up
// can begin reading its files early). Empty when the system cannot tell.
QString executableDirectory();
