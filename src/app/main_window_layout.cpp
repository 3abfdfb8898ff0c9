// The main window's elements: where each stands, its font and colours, its skin pictures,
// and what shows at start. The window's handlers live in main_window.cpp.
#include "app/main_window.h"
#include "app/skin.h"
#include "ui/color.h"

namespace varnel::app {

namespace {

using controls::TAligmentPosition;
using ui::color_from_rgb;
using ui::Rect;

// The window's text palette as RGB values; kRed is the same #FF5151 that the header gives as the
// failure colour.
constexpr ui::Color kSilver = color_from_rgb(0xC0C0C0);
constexpr ui::Color kAmber = color_from_rgb(0xF8B334);
constexpr ui::Color kAmberLight = color_from_rgb(0xFFD27A);
constexpr ui::Color kWhite = color_from_rgb(0xFFFFFF);
constexpr ui::Color kTitle = color_from_rgb(0xF4F5F7);
constexpr ui::Color kRed = color_from_rgb(0xFF5151);
constexpr ui::Color kNotice = color_from_rgb(0xA7AEB9);
constexpr ui::Color kCaption = color_from_rgb(0x8B93A1);
constexpr ui::Color kVersion = color_from_rgb(0x5E6673);
constexpr ui::Color kPathInk = color_from_rgb(0xE6E6E6);

// The screenshot strip: four cells in its height.
constexpr int kStripCell = 132;
// The strip's cells are 132 high with 4 pixels between them and no margin: four cells take 4*132 +
// 3*4 = 540 of the strip's 547 pixels.
constexpr int kStripSpace = 4;
constexpr int kStripScrollSpeed = 15;
// Seven whole lines of Arial 11: no line shows cut off at the bottom.
constexpr int kDescriptionLines = 7;
// The description box and its slider are both 7*13 = 91 pixels high, so the slider runs the full
// height of the text beside it.
constexpr int kDescriptionLineHeight = 13;

// The colour goes into the font here, and label() also sets it again through wFontColor.
ui::Font arial(int size, bool bold, ui::Color color) {
  return ui::Font{.family = "Arial", .size = size, .bold = bold, .color = color};
}

// Sets the font, the normal and hover colours and transparency, and gives a width of 10: height 13
// for size 10 or less and 14 above it (lblVersion at size 10 gets 13, the size-11 labels get 14).
// Callers that need a fixed box turn auto size off and set the bounds again afterwards, as
// lblBublished and lblStatus do.
void label(controls::KestLabelColor& l, int x, int y, int size, bool bold, ui::Color normal, ui::Color hover) {
  l.set_font(arial(size, bold, normal));
  l.wFontColor(normal);
  l.FontColorMouse = hover;
  l.wTransparent(true);
  l.set_bounds(Rect::of_size(x, y, 10, size <= 10 ? 13 : 14));
}

// The button's font and colours come with its skin (dress_controls).
void button(controls::KestStechButton& b, Rect bounds) {
  b.wTransparent(true);
  b.set_bounds(bounds);
  b.AlignPosition = TAligmentPosition::apCenter;
}

}  // namespace

// Adds each control to the client area and places it; controls that belong to later pages or that
// depend on the mod's data start hidden here.
void TfrmMain::build_controls() {
  ui::Control& root = window_->client();
  // Used where a control needs only a parent and bounds; label() and button() callers add the
  // control to root themselves first.
  const auto place = [&root](ui::Control& c, Rect bounds) {
    root.add(c);
    c.set_bounds(bounds);
  };

  place(imgBack, Rect::of_size(0, 0, kMainWidth, kMainHeight));
  place(imgModFrame, Rect::of_size(16, 16, 600, 44));
  // Set up by hand rather than through label() because the title needs a fixed box: x 20 plus
  // width 596 ends at 616, the right edge of the 600-wide frame at x 16.
  root.add(lblModName);
  lblModName.set_font(arial(20, true, kTitle));
  lblModName.wFontColor(kTitle);
  lblModName.FontColorMouse = kTitle;
  lblModName.wTransparent(true);
  lblModName.wAutoSize(false);
  lblModName.set_bounds(Rect::of_size(20, 24, 596, 24));
  lblModName.set_visible(false);

  // The red notice with its word-wrapped text starting 80 pixels to its right; both start hidden.
  root.add(lblAchtung);
  label(lblAchtung, 20, 72, 11, true, kRed, kRed);
  root.add(lblBublished);
  label(lblBublished, 100, 72, 11, false, kNotice, kNotice);
  lblBublished.wAutoSize(false);
  lblBublished.wWordWrap(true);
  lblBublished.set_bounds(Rect::of_size(100, 72, 600, 30));
  lblAchtung.set_visible(false);
  lblBublished.set_visible(false);

  root.add(imgLang);
  button(imgLang, Rect::of_size(751, 20, 44, 24));

  root.add(lblDescription);
  lblDescription.wAutoSize(false);
  lblDescription.wWordWrap(true);
  lblDescription.wFont(arial(11, false, kSilver));
  lblDescription.wFontColor(kSilver);
  lblDescription.wTransparent(true);
  lblDescription.set_bounds(Rect::of_size(32, 136, 319, kDescriptionLines * kDescriptionLineHeight));
  lblDescription.set_visible(false);
  // The slider stands at x 364, just right of the description, which ends at 32 + 319 = 351.
  place(KestSlider1, Rect::of_size(364, 136, 8, kDescriptionLines * kDescriptionLineHeight));
  KestSlider1.set_visible(false);

  // A caption and its value start at the same point.
  root.add(lblUploaderCaption);
  label(lblUploaderCaption, 32, 269, 11, false, kCaption, kCaption);
  root.add(lblUploaderText);
  label(lblUploaderText, 32, 269, 11, false, kAmber, kAmberLight);
  lblUploaderText.set_cursor(ui::Cursor::kHand);
  place(imgAutorFrame, Rect::of_size(32, 283, 340, 56));
  // Three caption/value rows, 14 pixels apart inside the author frame (283 to 339): their tops are
  // 287, 301 and 315.
  const std::pair<controls::KestLabelColor*, controls::KestLabelColor*> rows[] = {
      {&lblAutorNameCaption, &lblAutorName}, {&lblEmailCaption, &lblEmail}, {&lblWebCaption, &lblWeb}};
  int row_top = 287;
  for (auto [caption, value] : rows) {
    root.add(*caption);
    label(*caption, 32, row_top, 11, false, kCaption, kCaption);
    root.add(*value);
    label(*value, 32, row_top, 11, false, kSilver, kSilver);
    row_top += 14;
  }
  for (controls::KestLabelColor* l : {&lblUploaderCaption, &lblUploaderText, &lblAutorNameCaption, &lblAutorName,
                                      &lblEmailCaption, &lblEmail, &lblWebCaption, &lblWeb}) {
    l->set_visible(false);
  }

  place(imgRPM, Rect::of_size(404, 120, 391, 232));
  place(imgReplaseModel, Rect::of_size(536, 140, 128, 115));
  root.add(lblNameReplaseModel);
  label(lblNameReplaseModel, 536, 271, 11, false, kCaption, kCaption);
  root.add(lblReplaseModelText);
  label(lblReplaseModelText, 600, 271, 11, true, kTitle, kTitle);
  lblNameReplaseModel.set_visible(false);
  lblReplaseModelText.set_visible(false);
  // The model button uses auto size with a 16-pixel text margin and starts hidden.
  root.add(btnRPM);
  button(btnRPM, Rect::of_size(560, 297, 80, 28));
  btnRPM.wAutoSize(true);
  btnRPM.wTextMargin(16);
  btnRPM.set_visible(false);

  root.add(lblTypeInstall);
  label(lblTypeInstall, 32, 376, 11, false, kSilver, kSilver);
  place(btnTypeInstall, Rect::of_size(144, 376, 128, 14));
  btnTypeInstall.set_font(arial(11, true, kAmber));
  btnTypeInstall.wFontColorNormal(kAmber);
  btnTypeInstall.wFontColorMouse(kAmberLight);
  btnTypeInstall.wTextMargin(4);
  btnTypeInstall.AlignPosition = TAligmentPosition::apRight;
  // The save checkbox and its text start hidden.
  place(chkSave, Rect::of_size(292, 377, 12, 12));
  root.add(lblSave);
  label(lblSave, 310, 376, 11, false, kSilver, kWhite);
  chkSave.set_visible(false);
  lblSave.set_visible(false);

  root.add(lblSelectFolder);
  label(lblSelectFolder, 32, 410, 11, false, kSilver, kSilver);
  // The path field sits inside its 640x28 frame. Progress takes the frame's spot at (32, 428) and
  // starts hidden; btnInstallClick hides the path row and shows Progress when the installer file
  // is larger than kSmallestInstaller.
  place(imgPodlojkaEdt, Rect::of_size(32, 428, 640, 28));
  place(edtPath, Rect::of_size(60, 434, 600, 16));
  edtPath.set_font(arial(11, false, kPathInk));
  root.add(btnOpen);
  button(btnOpen, Rect::of_size(680, 428, 99, 28));
  place(Progress, Rect::of_size(32, 428, 241, 28));
  Progress.set_visible(false);

  // The finish frame covers the path row's area; the status box is fixed at 300x34 and wraps.
  place(imgFinishFrame, Rect::of_size(24, 400, 763, 88));
  root.add(lblStatus);
  label(lblStatus, 44, 414, 13, true, kAmber, kAmber);
  lblStatus.wAutoSize(false);
  lblStatus.wWordWrap(true);
  lblStatus.set_bounds(Rect::of_size(44, 414, 300, 34));
  // The three offers stand 22 pixels apart (tops 415, 437, 459), each text one pixel higher than
  // its box. All boxes start checked; ShowFinishPage unchecks the toolbar when it is already
  // installed or when no download is set.
  const std::pair<controls::KestCheckBox*, controls::KestLabelColor*> offers[] = {
      {&chkToolBar, &lblToolBar}, {&chkFavorite, &lblFavorite}, {&chkShorcut, &lblShorcut}};
  int offer_top = 415;
  for (auto [box, text] : offers) {
    place(*box, Rect::of_size(372, offer_top, 12, 12));
    box->wChecked(true);
    root.add(*text);
    label(*text, 390, offer_top - 1, 11, false, kSilver, kWhite);
    text->set_cursor(ui::Cursor::kHand);
    offer_top += 22;
  }
  root.add(lblToolBarAbout);
  label(lblToolBarAbout, 512, 414, 11, false, kAmber, kAmberLight);
  lblToolBarAbout.set_cursor(ui::Cursor::kHand);
  // The whole finish page stays hidden until ShowFinishPage shows it.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&imgFinishFrame, &lblStatus, &chkToolBar, &lblToolBar,
                                                            &lblToolBarAbout, &chkFavorite, &lblFavorite, &chkShorcut,
                                                            &lblShorcut}) {
    c->set_visible(false);
  }

  root.add(Label1);
  label(Label1, 24, 537, 11, false, kCaption, kAmber);
  Label1.set_cursor(ui::Cursor::kHand);
  root.add(lblVersion);
  label(lblVersion, 24, 555, 10, false, kVersion, kVersion);
  root.add(btnExit);
  // The install button's right edge, 619 + 176 = 795, lines up with the model frame's (404 + 391);
  // exit ends at 607, 12 pixels before it.
  button(btnExit, Rect::of_size(495, 534, 112, 36));
  root.add(btnInstall);
  button(btnInstall, Rect::of_size(619, 528, 176, 48));

  // The arrows match the strip's height: up starts at its top (27), and down ends at 542 + 32 =
  // 574, which is the strip's bottom (27 + 547). Both start hidden.
  place(SPImageScroll, Rect::of_size(860, 27, 135, 547));
  SPImageScroll.wMaxImageHeight(kStripCell);
  SPImageScroll.SpaceImages = kStripSpace;
  SPImageScroll.Margin = 0;
  SPImageScroll.wScrollSpeed(kStripScrollSpeed);
  SPImageScroll.DrawShadow = true;
  place(btnUp, Rect::of_size(1021, 27, 34, 32));
  place(btnDwn, Rect::of_size(1021, 542, 34, 32));
  btnUp.set_visible(false);
  btnDwn.set_visible(false);
}

// No picture lookup is checked on its own; the skin's status is returned after all of them.
base::Status TfrmMain::dress_controls(Skin& skin) {
  imgBack.picture = skin.take("main_background");
  imgModFrame.picture = skin.take("mod_frame");
  imgRPM.picture = skin.take("model_frame");
  imgPodlojkaEdt.picture = skin.take("path_frame");
  imgFinishFrame.picture = skin.take("finish_frame");
  dress_button(imgLang, skin, ButtonKind::kLang);
  dress_button(btnRPM, skin, ButtonKind::kOpen);
  dress_button(btnOpen, skin, ButtonKind::kOpen);
  dress_button(btnExit, skin, ButtonKind::kExit);
  dress_button(btnInstall, skin, ButtonKind::kInstall);
  btnTypeInstall.wLeftSkinButton(skin["type_left"]);
  btnTypeInstall.wRightSkinButton(skin["type_right"]);
  btnTypeInstall.wLeftSkinButtonMouse(skin["type_left_hover"]);
  btnTypeInstall.wRightSkinButtonMouse(skin["type_right_hover"]);
  for (controls::KestCheckBox* box : {&chkSave, &chkToolBar, &chkFavorite, &chkShorcut}) dress_check_box(*box, skin);
  KestSlider1.wSliderImage(skin["slider_track"]);
  KestSlider1.wSliderButton(skin["slider_thumb"]);
  dress_progress(Progress, skin);
  // A maximum of 100 matches the 0-100 percent that kxActionManagerProgress writes into wPosition.
  Progress.wMax(100);
  Progress.Loaded();
  btnUp.SkinEnable = true;
  btnUp.wSkinImage(skin["arrow_up"]);
  btnDwn.SkinEnable = true;
  btnDwn.wSkinImage(skin["arrow_down"]);
  // Shadow pieces are numbered from 1 through kShadowPieceCount, and each is taken as "PngImage_"
  // followed by its number.
  for (int n = 1; n <= controls::TSPImageScroll::kShadowPieceCount; ++n) {
    SPImageScroll.wShadowPiece(n, skin["PngImage_" + std::to_string(n)]);
  }
  return skin.status();
}

}  // namespace varnel::app
