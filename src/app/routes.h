// The route table: every full-window page by name, built from its arguments.
#pragma once

class HomePage;
class Navigator;

void registerRoutes(Navigator& navigator);
// The home screen with its four tabs, as start-up shows it.
HomePage* makeHomePage();
