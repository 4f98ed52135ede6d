#pragma once
// The nine 16 x 16 images of the department and tool tree, drawn for this program in code at
// any pixel ratio: 0 factory (root), 1 database (department), 2 spanner (tool), 3 small database
// (work-id and calibration groups), 4 table (their entries), 5 certificate with a red seal, 6 line
// chart (graph days), 7 warning triangle (tool due for recalibration), 8 the triangle with a red
// "C" (due, with uncertified calibration tests). UI thread (or any thread for the images).
#include <QIcon>
#include <QImage>
#include <QList>

// One image at the scale (1 = 16 pixels square), transparent where nothing is drawn.
QImage DrawTreeImage(int index, qreal scale);
// The nine images as icons, each with 1x and 2x pixmaps.
QList<QIcon> BuildTreeImageList();
constexpr int TREE_IMAGE_COUNT = 9;
