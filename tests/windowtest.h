#pragma once

// What the window tests share: finding and opening entries of a list the way
// a user does, and answering the message boxes the window shows.

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace WindowTest {

// The entry of a list whose text is `name`, invalid when there is none.
inline QModelIndex Entry(const QAbstractItemView& list, const QString& name)
{
    const QModelIndexList found =
        list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.value(0);
}

// What a user's double click sends: a press and release, then the second
// press as a double click and its release.
inline void DoubleClick(QAbstractItemView* view, const QModelIndex& index)
{
    QVERIFY(index.isValid());
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Answers every message box while it lives, keeping their texts.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // As the sentence reads: without the word joiners and
                // no-break spaces that keep its names whole on a line.
                m_texts << box->text().remove(QChar(0x2060)).replace(QChar(0x00A0), u' ');
                m_details << box->detailedText();
                m_plain << (box->textFormat() == Qt::PlainText);
                box->close();
            }
        });
        m_timer.start();
    }
    const QStringList& Texts() const { return m_texts; }
    QString Last() const { return m_texts.value(m_texts.size() - 1); }
    // Each box's detailed text, and whether it showed its text as plain text.
    const QStringList& Details() const { return m_details; }
    bool AllPlain() const { return !m_plain.contains(false); }

private:
    QTimer m_timer;
    QStringList m_texts;
    QStringList m_details;
    QList<bool> m_plain;
};

} // namespace WindowTest
