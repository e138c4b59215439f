#pragma once

#include <QString>
#include <QTemporaryDir>

namespace beamlet::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of the object, so
// preferences and received files stay in the sandbox. Create it before anything reads settings
// (the settings path is fixed on first use); a member of the test object is early enough.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
};

}  // namespace beamlet::test
