#version 330 core
// Diffuse irradiance: the cosine-weighted hemisphere around the direction.

uniform samplerCube environmentMap;

in vec3 WorldPos;

out vec4 FragColor;

const float PI = 3.14159265359;

void main()
{
    vec3 N = normalize(WorldPos);
    vec3 right = cross(vec3(0.0, 1.0, 0.0), N);
    vec3 up = cross(N, right);

    vec3 sum = vec3(0.0);
    float count = 0.0;
    const float delta = 0.025;
    for (float phi = 0.0; phi < 2.0 * PI; phi += delta)
    {
        for (float theta = 0.0; theta < 0.5 * PI; theta += delta)
        {
            vec3 direction = sin(theta) * cos(phi) * right + sin(theta) * sin(phi) * up + cos(theta) * N;
            sum += texture(environmentMap, direction).rgb * cos(theta) * sin(theta);
            count += 1.0;
        }
    }
    FragColor = vec4(PI * sum / count, 1.0);
}
