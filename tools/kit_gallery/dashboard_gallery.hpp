#pragma once

// The kit's dashboard widgets, app shell, page frame and presentation sections, laid out on one palette.

#include "kit/tw_palette.hpp"

class QWidget;

QWidget* dashboardGallery(const QString& name, const tw::TWPalette& palette);
