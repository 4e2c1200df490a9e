// The numbered popups; each value indexes its array of popups in Popups_Controller.
#pragma once

enum class PopupType : int { Settings = 0, Internet = 1, NoHints = 2 };

enum class PopupinPopupType : int { Progress = 0, Internet = 1 };
