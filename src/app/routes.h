// The route table: every full-window page by name, built from its arguments.
#pragma once

class Navigator;

void registerRoutes(Navigator& navigator);
