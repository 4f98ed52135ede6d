// Precompiled for every target on Qt Widgets: the Core set and the widget headers most dialogs,
// controls and views include. System headers only.
#pragma once

#include "core_pch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
