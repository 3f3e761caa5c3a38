#include "MciInterpreter.h"

#include "MciGrammar.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace {

// Owns every open device; a child of the application object, so no player outlives it.
class DeviceTable : public QObject
{
public:
    using QObject::QObject;

    static DeviceTable *instance()
    {
        static QPointer<DeviceTable> table;
        if (!table && QCoreApplication::instance())
            table = new DeviceTable(QCoreApplication::instance());
        return table;
    }

    QMediaPlayer *find(const QString &alias) const { return m_devices.value(alias.toLower()); }
    QStringList aliases() const
    {
        QStringList keys = m_devices.keys();
        keys.sort();
        return keys;
    }

    void run(const MciCommand &command)
    {
        if (command.verb == MciCommand::Verb::Open) {
            open(command.alias, command.path);
            return;
        }
        QMediaPlayer *player = find(command.alias);
        if (!player)
            return;
        switch (command.verb) {
        case MciCommand::Verb::Open:
            break;
        case MciCommand::Verb::SetVolume: {
            // Out of range: the device keeps sounding at no level rather than a guessed one.
            const bool valid = command.number >= 0 && command.number <= 1000;
            player->audioOutput()->setVolume(valid ? float(command.number) / 1000.0f : 0.0f);
            break;
        }
        case MciCommand::Verb::PlayRepeat:
            // From the current position: a paused device resumes where it stopped.
            player->setLoops(QMediaPlayer::Infinite);
            player->play();
            break;
        case MciCommand::Verb::PlayFrom:
            player->setLoops(1);
            player->setPosition(command.number);
            player->play();
            break;
        case MciCommand::Verb::Pause:
            player->pause();
            break;
        case MciCommand::Verb::Stop:
            player->stop();
            break;
        case MciCommand::Verb::Close:
            m_devices.remove(command.alias.toLower());
            delete player;
            break;
        }
    }

private:
    void open(const QString &alias, const QString &path)
    {
        const QString key = alias.toLower();
        if (m_devices.contains(key) || !QFileInfo(path).isFile())
            return;
        auto *player = new QMediaPlayer(this);
        auto *output = new QAudioOutput(player);
        output->setVolume(1.0f);
        player->setAudioOutput(output);
        player->setSource(QUrl::fromLocalFile(path));
        m_devices.insert(key, player);
    }

    QHash<QString, QMediaPlayer *> m_devices;
};

} // namespace

void interpretMciCommand(const QString &command)
{
    const std::optional<MciCommand> parsed = parseMciCommand(command);
    DeviceTable *table = DeviceTable::instance();
    if (parsed && table)
        table->run(*parsed);
}

QMediaPlayer *mciDevicePlayer(const QString &alias)
{
    DeviceTable *table = DeviceTable::instance();
    return table ? table->find(alias) : nullptr;
}

QStringList mciOpenAliases()
{
    DeviceTable *table = DeviceTable::instance();
    return table ? table->aliases() : QStringList();
}
