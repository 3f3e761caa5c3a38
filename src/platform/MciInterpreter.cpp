/*
 * Turns command texts into calls on sound devices, with a separate set of devices for each thread.
 * interpretMciCommand() parses the text and passes the result to the calling thread's DeviceTable,
 * which finds the device by its lower-cased alias. The table is built on first use and owns its
 * devices as QObject children, so deleting the table deletes them too.
 */
#include "MciInterpreter.h"

#include "MciGrammar.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThread>

namespace {

// Owns every open device of one thread. On the application's thread it is a child of the
// application object, so no device outlives it; on another thread it lives until
// releaseMciDevices() on that thread.
class DeviceTable : public QObject
{
public:
    using QObject::QObject;

    // The QPointer turns null by itself when the table is deleted, by releaseMciDevices() or with
    // the application object, so instance() never returns a dead table.
    static QPointer<DeviceTable> &slot()
    {
        thread_local QPointer<DeviceTable> table;
        return table;
    }

    static DeviceTable *instance()
    {
        QPointer<DeviceTable> &table = slot();
        QCoreApplication *app = QCoreApplication::instance();
        if (!table && app)
            table = new DeviceTable(app->thread() == QThread::currentThread() ? app : nullptr);
        return table;
    }

    MciSoundDevice *find(const QString &alias) const { return m_devices.value(alias.toLower()); }
    QStringList aliases() const
    {
        QStringList keys = m_devices.keys();
        keys.sort();
        return keys;
    }

    void run(const MciCommand &command)
    {
        const QString key = command.alias.toLower();
        if (command.verb == MciCommand::Verb::Open) {
            // As on Windows: an alias in use, or a file that is not there, opens nothing.
            if (!m_devices.contains(key) && QFileInfo(command.path).isFile())
                m_devices.insert(key, new MciSoundDevice(command.path, this));
            return;
        }
        MciSoundDevice *device = m_devices.value(key);
        if (!device)
            return;
        switch (command.verb) {
        case MciCommand::Verb::Open:
            break;
        case MciCommand::Verb::SetVolume:
            device->setVolume(command.number);
            break;
        case MciCommand::Verb::PlayRepeat:
            device->playRepeat();
            break;
        case MciCommand::Verb::PlayFrom:
            device->playFrom(command.number);
            break;
        case MciCommand::Verb::Pause:
            device->pause();
            break;
        case MciCommand::Verb::Stop:
            device->stop();
            break;
        case MciCommand::Verb::Close:
            // The entry goes before the device, so the table never holds a pointer to a deleted
            // one.
            m_devices.remove(key);
            delete device;
            break;
        }
    }

private:
    QHash<QString, MciSoundDevice *> m_devices;
};

} // namespace

void interpretMciCommand(const QString &command)
{
    const std::optional<MciCommand> parsed = parseMciCommand(command);
    DeviceTable *table = DeviceTable::instance();
    if (parsed && table)
        table->run(*parsed);
}

const MciSoundDevice *mciDevice(const QString &alias)
{
    DeviceTable *table = DeviceTable::instance();
    return table ? table->find(alias) : nullptr;
}

QStringList mciOpenAliases()
{
    DeviceTable *table = DeviceTable::instance();
    return table ? table->aliases() : QStringList();
}

void releaseMciDevices()
{
    // Uses slot() rather than instance(), which would build a table just to delete it; without a
    // table this deletes null, which does nothing.
    delete DeviceTable::slot().data();
}
