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

public slots:
    void reject() override; // Escape and the frame do not close the box

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The controls; tests find them by object name (in brackets).
    QLabel* nameLabel_ = nullptr;     // (Label9) "Gridwell "
    QLabel* versionLabel_ = nullptr;  // (Label1) version and author line
    QLabel* betaLabel_ = nullptr;     // (Label10) "Beta "
    QLabel* iconLabel_ = nullptr;     // (Picture1) the icon
    QLabel* emptyLabel_ = nullptr;    // (Label8) empty
    QFrame* middleFrame_ = nullptr;   // (Shape1) frames the middle
    QFrame* bandFrame_ = nullptr;     // (Shape2) the band across the lower part
    QPushButton* okButton_ = nullptr; // (Command1) "OK"

    const AppState& state_;
    bool closing_ = false;
};

} // namespace gw
