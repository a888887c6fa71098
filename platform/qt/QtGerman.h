#pragma once

namespace px {

// Qt's own texts (the file and colour dialogs, a text field's context menu, the standard buttons)
// in German, like every text of ours, whatever the language of the session: Qt's translations
// from the system's Qt translation folder. Without them installed Qt stays English and the log
// says so once.
namespace QtGerman {

// Loads the translations into the application once; later calls do nothing. Needs the
// application object.
void install();

} // namespace QtGerman

} // namespace px
