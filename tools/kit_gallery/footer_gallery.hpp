#pragma once

// The kit's studio footer (sign-up off, newsletter, waiting list) and its feedback sheet, on one palette.

#include "kit/tw_palette.hpp"

class QWidget;

QWidget* footerGallery(const QString& name, const tw::TWPalette& palette);
