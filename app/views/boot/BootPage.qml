import Tavoni.Platform

// The boot route's page: the start-up splash, taking its route like every page.
BootSplashScreen {
    required property RoutePage route
}
