#pragma once
// What the main window's stored layout refers to outside itself. The layout
// comes from the window's component table, FormMainComponents.def.

// Names of the resources the layout refers to; the program registers their bytes.
inline constexpr const char* formMainPictureResource = "FormMain.Image1.Picture";
inline constexpr const char* formMainIconResource = "FormMain.Icon";

// The maker's web address that the contact line opens.
inline constexpr const char* makerWebAddress = "https://orvane.example.com/";
