// Keeps the whole site for offline play. The cache's name carries the build's
// content hash, and a new build's worker takes over only when no page of the
// old one is open, or when a page tells it to: a page on the title, which
// starts again on the new build at once. So a page never mixes one
// build's loader with another's wasm or data.
"use strict";
const PREFIX = "minesweeper3d-";
const CACHE = PREFIX + "@SITE_HASH@";
const FILES = @SITE_FILES@;
// Each file's length and SHA-256, as the build wrote it.
const WHOLE = @SITE_WHOLE@;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// A copy to keep, made only of the whole file the build listed: a download
// cut short (a 200 that is short, a body with no length whose connection
// dropped) kept here would be served on every later visit and never start.
async function wholeCopy(path, response) {
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  const expected = WHOLE[path];
  if (!expected || body.byteLength !== expected.size ||
      hex(await crypto.subtle.digest("SHA-256", body)) !== expected.sha256)
    throw new Error(`${path}: ${body.byteLength} bytes that are not the build's ${expected ? expected.size : "?"}`);
  // The body is decoded already: the length and encoding of the transfer no longer apply.
  const headers = new Headers(response.headers);
  headers.delete("Content-Encoding");
  headers.delete("Content-Length");
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("install", (event) => {
  // Revalidated with the host, so that nothing comes from an older build in the HTTP cache.
  // A file that is not whole fails the install; the next visit tries again.
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map(async (file) => {
    const response = await fetch(new Request(file, { cache: "no-cache" }));
    await cache.put(file, await wholeCopy(file, response));
  }))));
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
  const scope = new URL(self.registration.scope).pathname;
  const page = new URL("index.html", self.registration.scope);
  const isPage = url.pathname === page.pathname || url.pathname === scope;
  const path = isPage ? "index.html" : decodeURIComponent(url.pathname.slice(scope.length));
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const key = isPage ? page.href : request;
    const kept = await cache.match(key);
    if (kept) return kept;
    // Missing (dropped by a page that could not start from it): fetched, and kept again once whole.
    const response = await fetch(request);
    if (path in WHOLE)
      event.waitUntil(wholeCopy(path, response.clone()).then((copy) => cache.put(key, copy), () => {}));
    return response;
  }));
});
