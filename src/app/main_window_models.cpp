// The main window's model window: made at start-up with its catalogue answering to the
// replacement-model record, and shown by "Change".
#include "app/main_window.h"

namespace varnel::app {

base::Status TfrmMain::make_model_window() {
  base::Result<std::unique_ptr<TfrmRPM>> made = TfrmRPM::make(application_);
  if (!made) return made.error();
  frmRPM_ = std::move(*made);
  frmRPM_->KestPageGraphicControl1.OnImageClick = [this](controls::KestPageGraphicControl&, const std::string& name,
                                                         const std::string& data, int index,
                                                         const std::string& tab_name, uint32_t& id) {
    installer_->models().ImageClick(name, data, index, tab_name, id);
  };
  return {};
}

void TfrmMain::btnRPMClick() { frmRPM_->ShowModal(window_.get()); }

}  // namespace varnel::app
