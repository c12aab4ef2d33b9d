// oauth2-mock-server as an authorization server that publishes only OpenID
// discovery (no registration). Every request it gets is printed as a line
// {"request": "<METHOD> <path>"} on stdout; the first line is {"issuer": "<URL>"}.
// Usage: node oauth2-mock.mjs [normal|deny|wrong-state|token-400|no-refresh-token]
import http from 'node:http';
import { OAuth2Server } from 'oauth2-mock-server';

const mode = process.argv[2] ?? 'normal';
const server = new OAuth2Server();
await server.issuer.keys.generate('RS256');

server.service.on('beforeAuthorizeRedirect', (redirect) => {
  if (mode === 'deny') {
    redirect.url.searchParams.delete('code');
    redirect.url.searchParams.set('error', 'access_denied');
  } else if (mode === 'wrong-state') {
    redirect.url.searchParams.set('state', 'not-the-state-we-sent');
  }
});
server.service.on('beforeResponse', (response, req) => {
  if (mode === 'token-400') {
    response.statusCode = 400;
    response.body = { error: 'invalid_grant', error_description: 'The authorization code was already used' };
  } else if (mode === 'no-refresh-token' && req.body?.grant_type === 'refresh_token') {
    delete response.body.refresh_token;
  }
});

const handler = server.service.requestHandler;
const front = http.createServer((req, res) => {
  process.stdout.write(JSON.stringify({ request: `${req.method} ${req.url}` }) + '\n');
  handler(req, res);
});
front.listen(0, '127.0.0.1', () => {
  server.issuer.url = `http://127.0.0.1:${front.address().port}`;
  process.stdout.write(JSON.stringify({ issuer: server.issuer.url }) + '\n');
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
