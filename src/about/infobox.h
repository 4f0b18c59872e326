#pragma once
// The About box (Info): the program's name, "Beta " and the version and author line. It is
// refilled every time it becomes active, and only its OK button closes it.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace gw {

struct AppState;

class InfoBox : public QDialog {
    Q_OBJECT
public:
    explicit InfoBox(const AppState& state, QWidget* parent = nullptr);

    // Fills the labels and the band from the current state (the box's activation).
    void fill();

    QLabel* Label9 = nullptr;        // "Gridwell "
    QLabel* Label1 = nullptr;        // version and author line
    QLabel* Label10 = nullptr;       // "Beta "
    QLabel* Picture1 = nullptr;      // the icon
    QLabel* Label8 = nullptr;        // empty
    QFrame* Shape1 = nullptr;        // frames the middle
    QFrame* Shape2 = nullptr;        // the band across the lower part
    QPushButton* Command1 = nullptr; // "OK"

public slots:
    void reject() override; // Escape and the frame do not close the box

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    const AppState& state_;
    bool closing_ = false;
};

} // namespace gw
