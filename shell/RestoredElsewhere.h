#pragma once
// The main window's notice that another program restored the data: told to the clerk once, after which
// the program ends as it does after a restore of its own, so that it is run again on the restored data.
#include <QObject>
#include <functional>

class RestoredElsewhere : public QObject {
    Q_OBJECT
public:
    explicit RestoredElsewhere(QObject* parent);
    ~RestoredElsewhere() override;
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

private:
    void tell();
    std::function<void()> m_endProgram;
};
