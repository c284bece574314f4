// Full-screen quad on the far plane; decoded video rows arrive top row first,
// so the v coordinate is flipped.
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = vec4(a_position, 1.0).xyww;
}
