#pragma once

#include "config/ConfigStore.h"
#include "ui/MainWindow.h"

#include <memory>

// A window built from a configuration given as JSON, with nothing left of an earlier one.
inline std::unique_ptr<MainWindow> buildWindow(const QByteArray &json)
{
    ConfigStore::instance().clear();
    if (!ConfigStore::instance().load(json))
        qFatal("fixture does not parse: %s", json.constData());
    return std::make_unique<MainWindow>();
}
