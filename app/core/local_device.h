#pragma once

#include <QObject>
#include <QString>

namespace beamlet {

// This device as its peers see it: the name it presents, the address it announces and the HTTP
// port it serves on. Only the program changes the address and the port.
class LocalDevice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString localIp READ localIp NOTIFY localIpChanged)
    Q_PROPERTY(int port READ port NOTIFY portChanged)
public:
    LocalDevice(QString name, int port, QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString localIp() const { return m_localIp; }  // empty: none chosen
    void setLocalIp(const QString& ip);
    int port() const { return m_port; }
    void setPort(int port);

Q_SIGNALS:
    void nameChanged();
    void localIpChanged();
    void portChanged();

private:
    QString m_name;
    QString m_localIp;
    int m_port;
};

}  // namespace beamlet
