#pragma once
// The stored layout of the main window FormMain (class TFormMain).

#include "Layout.h"

// Names of the resources the layout refers to; the program registers their bytes.
inline constexpr const char* formMainPictureResource = "FormMain.Image1.Picture";
inline constexpr const char* formMainIconResource = "FormMain.Icon";

// The maker's web address that the contact line opens.
inline constexpr const char* makerWebAddress = "https://orvane.example.com/";

const vcl::layout::Node& formMainLayout();
