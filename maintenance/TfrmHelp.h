#pragma once
// The usage instructions: who may do what. A click anywhere on it, or Esc, closes it.
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmHelp;
}

class TfrmHelp : public QWidget {
    Q_OBJECT

public:
    // parent: the main window, over which the window is centred.
    explicit TfrmHelp(QWidget* parent = nullptr);
    ~TfrmHelp() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmHelp> ui;
};
