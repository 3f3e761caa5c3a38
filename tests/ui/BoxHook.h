#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>

// Answers every message box while it lives: records it, lets the test look at the window while
// the box is up, then presses the button whose text the test chose for it (or Escape, or closes
// the box).
class BoxHook : public QObject
{
public:
    // Answers that are not a button's text.
    static inline const QString Escape = QStringLiteral("<Escape>");
    static inline const QString CloseBox = QStringLiteral("<Close>");

    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
    };

    QList<Box> boxes;
    QStringList answers; // one per box in turn; a missing one is `answer`
    QString answer;      // empty: the first button
    std::function<void(const Box &)> whileShown;

    BoxHook() { qApp->installEventFilter(this); }
    ~BoxHook() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || event->type() != QEvent::Show || box->property("answered").toBool())
            return false;
        box->setProperty("answered", true);
        Box seen{box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text().remove(QLatin1Char('&')));
        boxes.append(seen);
        const QString chosen = answers.value(boxes.size() - 1, answer);
        QTimer::singleShot(0, box, [this, box, seen, chosen] {
            if (whileShown)
                whileShown(seen);
            press(box, chosen);
        });
        return false;
    }

private:
    static void press(QMessageBox *box, const QString &answer)
    {
        if (answer == Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        if (answer == CloseBox) {
            box->close();
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (answer.isEmpty() || button->text() == answer) {
                button->click();
                return;
            }
        }
        box->reject(); // no such button: the test sees the box's record and fails on it
    }
};
