#pragma once
// A date as the platform's medium date style writes it ("Dec 14, 2026" in English): abbreviated
// month, day and year in the device's locale. Any thread.
#include <QDate>
#include <QString>

QString mediumDateString(const QDate &date);
