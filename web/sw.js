// Keeps the whole site for offline play. The cache's name carries the build's
// content hash, and a new build's worker takes over only when no page of the
// old one is open, or when a page tells it to: a page on the title, which
// starts again on the new build at once. So a page never mixes one
// build's loader with another's wasm or data.
"use strict";
const PREFIX = "minesweeper3d-";
const CACHE = PREFIX + "@SITE_HASH@";
const FILES = @SITE_FILES@;

self.addEventListener("install", (event) => {
  // Revalidated with the host, so that nothing comes from an older build in the HTTP cache.
  const requests = FILES.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)));
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith(PREFIX) && name !== CACHE).map((name) => caches.delete(name)))));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  // The page under each of its addresses (its folder, ?automation, ?seed=N) is the one page.
  const url = new URL(request.url);
  const page = new URL("index.html", self.registration.scope);
  const isPage = url.pathname === page.pathname || url.pathname === new URL(self.registration.scope).pathname;
  event.respondWith(caches.open(CACHE)
    .then((cache) => isPage ? cache.match(page.href) : cache.match(request))
    .then((kept) => kept || fetch(request)));
});
