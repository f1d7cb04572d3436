// The About box: "About Tintara Control v1.1.0.73", the control's icon and an OK button
// that is the default and has the focus. One at a time: a request while one is shown
// returns at once. It is application-modal over its owner; Enter and Escape close it.
#pragma once

#include <QDialog>
#include <QIcon>

class QPushButton;

// The version resource's FileDescription and FileVersion.
inline constexpr char kFileDescription[] = "Tintara Control";
inline constexpr char kFileVersion[] = "1.1.0.73";

// The control's icon (32 by 32 and 16 by 16).
QIcon TintaraIcon();

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* owner);
    ~CAboutBox() override;
    QPushButton* OkButton() const { return ok; }
    // The box being shown, or null.
    static CAboutBox* Current();

private:
    friend bool ShowAboutBox(QWidget* owner);
    QPushButton* ok;
};

// Shows the About box over owner and returns when it closes. Returns at once (false)
// while another one is shown.
bool ShowAboutBox(QWidget* owner);
