// The description sheet of a video work: cover, name, authors, tags and the description, sliding up over the page.
#pragma once
#include "model/search_item.h"

class QWidget;
class SidePanel;

namespace VideoDescPage {
// Opens the sheet over `host`; it deletes itself when closed.
SidePanel* open(QWidget* host, const SearchItem& work);
}  // namespace VideoDescPage
