#pragma once

#include <QClipboard>
#include <QMessageBox>

class QLabel;

// A warning box whose sentence keeps each quoted name on one line (see
// KeptWhole) and still copies and reads as the sentence: a selection copied
// from it, Ctrl+C on Windows, the selection of X11 and what assistive tools
// are told give the sentence's own characters, never the joiners and
// no-break spaces that hold its names together. The sentence is plain text.
class WarningBox final : public QMessageBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WarningBox)

public:
    WarningBox(const QString& title, const QString& sentence, QWidget* parent);
    ~WarningBox() override;

    const QString& Sentence() const { return m_sentence; }
    // The part of the sentence that the label's selection shows, empty when
    // nothing is selected.
    QString SelectedSentence() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Copies the sentence's part that the label's selection shows.
    void CopySelection(QClipboard::Mode mode) const;
    void ShowLabelMenu(const QPoint& at);

    QString m_sentence;
    QLabel* m_label = nullptr;
};
