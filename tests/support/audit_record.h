#pragma once
// An ordinary bench-tester test record as an audit file holds it (fields separated by ","): a
// click-wrench test of `tool` with the tester's test id `id`, taken `id` seconds after `start`,
// torque 20 to 26 N.m by the id. Header only, for the tests and their child processes.
#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <cstdint>

inline QByteArray AuditTestRecord(int32_t id, const QString &tool, const QDateTime &start) {
  const QStringList fields{start.addSecs(id).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")),
                           QString::number(id),
                           QStringLiteral("W%1").arg(id),
                           tool,
                           QStringLiteral("TGT"),
                           QStringLiteral("N.m"),
                           QStringLiteral("TR1"),
                           QStringLiteral("CLICK"),
                           QStringLiteral("N"),
                           QStringLiteral("0"),
                           QString::number(20 + id % 7),
                           QStringLiteral("CW"),
                           QStringLiteral("0"),
                           QStringLiteral("100"),
                           QStringLiteral("20"),
                           QStringLiteral("4"),
                           QStringLiteral("4"),
                           QStringLiteral("M10"),
                           QStringLiteral("T"),
                           QStringLiteral("1"),
                           QStringLiteral("0")};
  return fields.join(u',').toLatin1();
}
